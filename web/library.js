// The page's side of the game's browser platform: C functions written in the page's script
// (linked with --js-library). Texts handed back are made with malloc; the caller frees them.
mergeInto(LibraryManager.library, {
  $hoopsText__deps: ['malloc'],
  $hoopsText: function (text) {
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  // The renderer behind the page's WebGL 2, asked of a context on a canvas of its own (the
  // game's canvas keeps the one context it gets); empty when the browser does not say.
  hoops_page_renderer__deps: ['$hoopsText'],
  hoops_page_renderer: function () {
    let text = '';
    try {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      if (info) text = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || '');
      const lose = gl && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    } catch (e) {
      text = '';
    }
    return hoopsText(text);
  },

  // A web page in a tab of its own (it cannot reach back into the game's), a mail address in
  // the browser's mail handler from this tab (the game's page stays).
  hoops_page_open: function (url, mail) {
    const address = UTF8ToString(url);
    if (mail) window.open(address, '_self');
    else window.open(address, '_blank', 'noopener');
  },

  // Offers the text through the Web Share API, else copies it to the clipboard; answers how:
  // "share", "clipboard" or "none".
  hoops_page_share__deps: ['$hoopsText'],
  hoops_page_share: function (title, text) {
    const shared = { title: UTF8ToString(title), text: UTF8ToString(text) };
    if (navigator.share) {
      navigator.share(shared).catch(function () {});
      return hoopsText('share');
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(shared.text).catch(function () {});
      return hoopsText('clipboard');
    }
    return hoopsText('none');
  },

  // The page's permission to notify ("granted", "denied", "default", or "none" without the
  // Notification API); asks for it when it is "default" and `ask` is set.
  hoops_page_notification_permission__deps: ['$hoopsText'],
  hoops_page_notification_permission: function (ask) {
    if (typeof Notification === 'undefined') return hoopsText('none');
    const state = Notification.permission;
    if (ask && state === 'default') Notification.requestPermission().catch(function () {});
    return hoopsText(state);
  },

  // Shows a notification of the page: 1, or 0 without the permission, -1 without the API.
  hoops_page_notify: function (title, body) {
    if (typeof Notification === 'undefined') return -1;
    if (Notification.permission !== 'granted') return 0;
    new Notification(UTF8ToString(title), { body: UTF8ToString(body) });
    return 1;
  },

  // Copies the preferences' folder to the browser's storage (the page keeps one copy at a time
  // under way, and makes another after the last write).
  hoops_page_store: function () {
    if (Module.hoopsStore) Module.hoopsStore();
  },

  // The game's loop has ended with this exit code.
  hoops_page_ended: function (code) {
    if (Module.gameEnded) Module.gameEnded(code);
  },

  // Stops the browser's request of a fetch that is still under way, before its handle is
  // freed (a freed handle of a live request would be written to when the request ends).
  hoops_page_abort_fetch: function (id) {
    const xhr = Fetch.xhrs[id - 1];
    if (xhr) xhr.abort();
  },
});
