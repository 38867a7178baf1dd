// The page side of the web display (src/display/web/web_page.hpp). The page's script sets
// Module.page to an object with present, refreshShown, refreshDigest, takeKey, runEnded,
// restartWanted and layout and a keys array of character codes.
mergeInto(LibraryManager.library, {
  intro_page_present: function (rgba, width, height) {
    Module.page.present(HEAPU8, rgba, width, height);
  },
  intro_page_refresh_shown: function (number, mode) {
    Module.page.refreshShown(number >>> 0, mode);
  },
  intro_page_refresh_digest: function (digest) {
    Module.page.refreshDigest(digest >>> 0);
  },
  intro_page_key_waiting: function () {
    return Module.page.keys.length > 0 ? 1 : 0;
  },
  intro_page_take_key: function () {
    return Module.page.keys.length > 0 ? Module.page.takeKey() : 0;
  },
  intro_page_run_ended: function (exitCode) {
    Module.page.runEnded(exitCode);
  },
  intro_page_restart_wanted: function () {
    return Module.page.restartWanted() ? 1 : 0;
  },
  intro_page_layout: function (boxWidth, boxHeight, upscaledWidth, upscaledHeight) {
    Module.page.layout(boxWidth, boxHeight, upscaledWidth, upscaledHeight);
  },
});
