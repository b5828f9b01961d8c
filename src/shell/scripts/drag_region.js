const osName = __TEMPLATE_os_name__
const dragAttribute = 'data-velto-drag-region'
let doubleClickX = null
let doubleClickY = null

function inDragRegion(event) {
  const target = event.target
  if (!target || typeof target.getAttribute !== 'function') {
    return false
  }
  const value = target.getAttribute(dragAttribute)
  return value !== null && value !== 'false'
}

function counts(event) {
  return inDragRegion(event) && event.button === 0 && (event.detail === 1 || event.detail === 2)
}

document.addEventListener('mousedown', function (event) {
  if (!counts(event)) {
    return
  }
  if (event.detail === 2) {
    // The toggle waits for mouseup, and only when the pointer has not moved.
    if (osName === 'macos') {
      doubleClickX = event.clientX
      doubleClickY = event.clientY
    }
    return
  }
  event.preventDefault()
  event.stopImmediatePropagation()
  window.__VELTO_INTERNALS__.invoke('plugin:window|' + 'start_dragging')
})

if (osName === 'macos') {
  document.addEventListener('mouseup', function (event) {
    if (
      counts(event) &&
      event.detail === 2 &&
      event.clientX === doubleClickX &&
      event.clientY === doubleClickY
    ) {
      window.__VELTO_INTERNALS__.invoke('plugin:window|internal_toggle_maximize')
    }
  })
}
