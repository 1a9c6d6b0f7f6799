#include "fx/AmbientSound.h"

#include "platform/Audio.h"
#include "platform/World.h"

namespace furtif {

void AmbientSound::reflect(Reflector<AmbientSound>& r) {
  r.field("clip", &AmbientSound::clip);
  r.field("volume", &AmbientSound::volume);
}

void AmbientSound::onEnable() {
  if (Audio* audio = world().findService<Audio>()) audio->setAmbient(clip, volume);
}

// Only its own loop: another ambient enabled since then keeps playing.
void AmbientSound::onDisable() {
  Audio* audio = world().findService<Audio>();
  if (audio && audio->ambient().clip == clip) audio->setAmbient("", 0.0f);
}

FURTIF_COMPONENT(AmbientSound)

}  // namespace furtif
