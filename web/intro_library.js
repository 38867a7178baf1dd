// The page side of the web display (src/display/web/web_page.hpp). The page's script sets
// Module.page to an object with the methods below and a keys array of character codes
// (web/page/display.js).
mergeInto(LibraryManager.library, {
  intro_page_present: function (rgba, width, height) {
    Module.page.present(HEAPU8, rgba, width, height);
  },
  intro_page_present_look: function (rgba, width, height) {
    Module.page.presentLook(HEAPU8, rgba, width, height);
  },
  intro_page_offer_look: function (pixels, count, palette, mode, number) {
    return Module.page.offerLook(HEAPU8, pixels, count, palette, mode, number >>> 0) ? 1 : 0;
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
  intro_page_drop_keys: function () {
    Module.page.keys.length = 0;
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
  intro_page_look: function () {
    return Module.page.look === 'crt' ? 1 : 0;
  },
  intro_page_box_width: function () {
    return Module.page.boxWidth();
  },
  intro_page_box_height: function () {
    return Module.page.boxHeight();
  },
  intro_page_take_redraw: function () {
    return Module.page.takeRedraw() ? 1 : 0;
  },
  intro_page_take_look_frame: function () {
    return Module.page.takeLookFrame() ? 1 : 0;
  },
  intro_page_take_screenshot: function () {
    return Module.page.takeScreenshot();
  },
  intro_page_screenshot: function (rgba, width, height, refresh) {
    Module.page.screenshot(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, refresh >>> 0);
  },
  intro_page_speed_divisor: function () {
    return Module.page.speedDivisor();
  },
  intro_page_take_step: function () {
    return Module.page.takeStep() ? 1 : 0;
  },
  intro_page_replay_target: function () {
    return Module.page.replayTarget();
  },
  intro_page_replay_key_count: function () {
    return Module.page.replayKeys().length;
  },
  intro_page_replay_key_refresh: function (index) {
    return Module.page.replayKeys()[index][0];
  },
  intro_page_replay_key_code: function (index) {
    return Module.page.replayKeys()[index][1];
  },
  intro_page_replaying: function (refresh, target) {
    Module.page.replaying(refresh >>> 0, target >>> 0);
  },
  intro_page_study: function (state) {
    Module.page.study(HEAPU8, state);
  },

  // The intro pack (web/page/packs.js). Its texts reach the page as strings only.
  intro_page_pack_waiting: function () {
    return Module.page.packs.waiting() ? 1 : 0;
  },
  intro_page_take_pack: function () {
    return Module.page.packs.take();
  },
  intro_page_copy_pack: function (bytes, capacity) {
    HEAPU8.set(Module.page.packs.taken().subarray(0, capacity), bytes);
  },
  intro_page_pack_played: function (title, author) {
    Module.page.packs.played(UTF8ToString(title), UTF8ToString(author));
  },
  intro_page_pack_refused: function (fault) {
    Module.page.packs.refused(UTF8ToString(fault));
  },
  intro_page_builtin_pack: function (bytes, size) {
    Module.page.packs.builtinPack(HEAPU8.slice(bytes, bytes + size));
  },
});
