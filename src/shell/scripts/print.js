window.print = function () {
  return window.__VELTO_INTERNALS__.invoke('plugin:webview|print')
}
