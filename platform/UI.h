// The UI model in one include: canvases, rect transforms, the shrink-to-fit rule, images, texts,
// drop-downs, buttons and sprites. Nothing here draws; the desktop front end draws this model
// and feeds it taps.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ShrinkToFit.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
