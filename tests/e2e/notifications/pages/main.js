// The page's Notification interface in the main window, and the commands behind it. The
// notifications are made in a fixed order; the test reads them in that order on the bus.
const unhandledCommands = [
  'batch', 'cancel', 'check_permissions', 'create_channel', 'delete_channel', 'get_active',
  'get_pending', 'list_channels', 'permission_state', 'register_action_types',
  'register_listener', 'remove_active', 'show'
]

const unhandledRejections = []
window.addEventListener('unhandledrejection', (event) => {
  unhandledRejections.push(String(event.reason))
})

run('main', async () => {
  const r = {}
  r.granted = await until(() => Notification.permission === 'granted', 10000)
  r.keys = Object.keys(Notification)
  try {
    Notification.permission = 'denied'
    r.assign = 'no error'
  } catch (error) {
    r.assign = error.message
  }
  r.afterAssign = Notification.permission
  r.requested = await Notification.requestPermission(() => {})
  r.afterRequest = Notification.permission

  const options = { body: 'There', tag: 'ignored', data: { any: 1 } }
  const made = new Notification('Hi', options)
  r.frozen = Object.isFrozen(options)
  r.title = options.title
  r.plain = made.close === undefined && made.onclick === undefined
  new Notification(undefined, { body: 'untitled' })
  new Notification('Glass', { sound: 'Glass', silent: true })
  new Notification('Default', { sound: 'NSUserNotificationDefaultSoundName' })
  new Notification('Quiet', { sound: '' })
  new Notification('Bad', { silent: null })

  r.notify = await settle(invoke('plugin:notification|notify', { options: { title: 'Direct' } }))
  r.isGranted = await invoke('plugin:notification|is_permission_granted')
  r.unhandled = {}
  for (const name of unhandledCommands) {
    r.unhandled[name] = await settle(invoke('plugin:notification|' + name, {}))
  }
  r.fortnight = await settle(
    invoke('plugin:notification|notify', {
      options: { title: 'x', schedule: { every: { interval: 'fortnight', count: 1, allowWhileIdle: false } } }
    })
  )
  await until(() => unhandledRejections.length > 0, 5000)
  r.unhandledRejections = unhandledRejections
  return r
})
