// The browser store in a real page (browser_store_check.py drives it in Chromium): each load
// counts itself in the store, on IndexedDB through BrowserFlusher, and shows what it found.
#include <emscripten.h>

#include <string>

#include "platform/Preferences.h"

EM_JS(void, show, (const char* text), { document.getElementById("out").textContent += UTF8ToString(text) + "\n"; });
EM_JS(int, storage_is_persistent, (), { return Module["furtifStorage"] === "persistent" ? 1 : 0; });

int main() {
  // Kept open for the page's life, as the game keeps its store.
  static furtif::Preferences prefs("/prefs/preferences.sqlite3");
  const int loads = prefs.getInt("Loads") + 1;
  const bool together = prefs.getString("Armes") == (loads > 1 ? "gun" + std::to_string(loads - 1) : "");
  prefs.setInt("Loads", loads);
  prefs.setString("Armes", "gun" + std::to_string(loads));
  show(("loads=" + std::to_string(loads) + " together=" + (together ? "yes" : "no") +
        " storage=" + (storage_is_persistent() ? "persistent" : "other"))
           .c_str());
  return 0;
}
