// The scene file's "settings": {"navigation": {...}} section: the bake's NavMeshSettings.
#pragma once

#include "platform/Navigation.h"
#include "platform/WorldService.h"

namespace furtif {

// Fields left out keep their defaults; an unknown field, a wrong type or a value outside its
// range throws a FieldError naming the field.
NavMeshSettings readNavigationSettings(const Json& section);

}  // namespace furtif
