// Replaces the page's Notification interface with one that shows desktop notifications
// through the native "notify" command.
const consentIsFixed = __TEMPLATE_windows__
let permission = 'default'
let permissionSettable = false

function invoke(command, args) {
  return window.__VELTO_INTERNALS__.invoke(command, args)
}

function Notification(title, options) {
  const shown = options ?? {}
  // The caller's own object carries the title and cannot change once it has been sent.
  shown.title = title
  Object.freeze(shown)
  invoke('plugin:notification|notify', {
    options: typeof shown === 'string' ? { title: shown } : shown
  })
}

function setPermission(value) {
  permissionSettable = true
  try {
    Notification.permission = value
  } finally {
    permissionSettable = false
  }
}

Object.defineProperty(Notification, 'permission', {
  enumerable: true,
  get: function () {
    return permission
  },
  set: function (value) {
    if (!permissionSettable) {
      throw new Error('Readonly property')
    }
    permission = value
  }
})

Notification.requestPermission = function () {
  return invoke('plugin:notification|request_permission').then(function (answer) {
    const asking = answer === 'prompt' || answer === 'prompt-with-rationale'
    setPermission(asking ? 'default' : answer)
    return answer
  })
}

function isPermissionGranted() {
  if (permission !== 'default' || consentIsFixed) {
    return Promise.resolve(permission === 'granted')
  }
  return invoke('plugin:notification|is_permission_granted')
}

window.Notification = Notification

isPermissionGranted().then(
  function (granted) {
    setPermission(granted === null ? 'default' : granted ? 'granted' : 'denied')
  },
  // A page without the grant keeps "default".
  function () {}
)
