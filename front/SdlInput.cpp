// Placeholder until the input service lands in main; the real file is kept aside.
#include "front/SdlInput.h"
#include "platform/World.h"
namespace furtif::front {
int gameKeyCode(std::int32_t sdlKey) { return sdlKey; }
int SdlInput::touchFinger(std::int64_t, std::int64_t, bool) { return 1; }
void SdlInput::releaseTouchFinger(std::int64_t, std::int64_t) {}
void SdlInput::fingerDown(int, Vector2) {}
void SdlInput::fingerMove(int, Vector2) {}
void SdlInput::fingerUp(int, Vector2) {}
void SdlInput::keyDown(std::int32_t) {}
void SdlInput::keyUp(std::int32_t) {}
void SdlInput::screenSize(int w, int h) { world_.screen().width = w; world_.screen().height = h; }
void SdlInput::releaseAll() {}
}  // namespace furtif::front
