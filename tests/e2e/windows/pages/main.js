// What the web client does with windows, from a page of the main window; each phase ends
// with a report to the test plug-in.
const meetingId = 'ckq7f2x9a0001abcdefghijkl'
const meetingLabel = 'meeting-' + meetingId

function openMeeting() {
  return settle(
    invoke('plugin:webview|create_webview_window', {
      options: {
        label: meetingLabel,
        url: location.origin + '/meetingroom/' + meetingId,
        title: 'Meeting',
        focus: true,
        visible: true
      }
    })
  )
}

async function opening() {
  const r = {}
  r.before = await invoke('plugin:window|get_all_windows')
  r.create = await openMeeting()
  r.listed = await invoke('plugin:window|get_all_windows')
  r.second = await openMeeting()
  r.webviews = await invoke('plugin:webview|get_all_webviews')
  r.show = await settle(invoke('plugin:window|show', { label: meetingLabel }))
  r.setFocus = await settle(invoke('plugin:window|set_focus', { label: meetingLabel }))
  r.print = await settle(window.print())
  r.overlay = await settle(invoke('plugin:window|set_overlay_icon', {}))
  r.createWebview = await settle(invoke('plugin:webview|create_webview', {}))
  r.mainInner = await invoke('plugin:window|inner_size')
  r.mainOuter = await invoke('plugin:window|outer_size')
  r.mainPosition = await invoke('plugin:window|outer_position')
  r.meetingInner = await invoke('plugin:window|inner_size', { label: meetingLabel })
  r.meetingTitle = await invoke('plugin:window|title', { label: meetingLabel })
  r.scale = await invoke('plugin:window|scale_factor')
  r.webviewSize = await invoke('plugin:webview|webview_size')
  r.primary = await invoke('plugin:window|primary_monitor')
  r.badge = await settle(invoke('plugin:window|set_badge_count', { value: 5 }))
  await report('opened', r)
}

// The test closes the meeting window; its label is free again afterwards.
async function reopening() {
  const r = {}
  r.gone = await until(
    async () => !(await invoke('plugin:window|get_all_windows')).includes(meetingLabel),
    60000
  )
  r.again = await openMeeting()
  await report('reopened', r)
}

function mouse(target, type, detail) {
  target.dispatchEvent(
    new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, detail, clientX: 40, clientY: 30 })
  )
}

function doubleClick(target) {
  mouse(target, 'mousedown', 1)
  mouse(target, 'mouseup', 1)
  mouse(target, 'mousedown', 2)
  mouse(target, 'mouseup', 2)
}

function maximized() {
  return invoke('plugin:window|is_maximized')
}

async function doubleClicking() {
  const r = {}
  const region = document.getElementById('region')
  r.startsMaximized = await maximized()
  doubleClick(document.getElementById('inert'))
  await wait(1000)
  r.afterInert = await maximized()
  doubleClick(region)
  r.maximized = await until(maximized, 10000)
  doubleClick(region)
  r.restored = await until(async () => !(await maximized()), 10000)
  await report('double-click', r)
}

async function phases() {
  await opening()
  await reopening()
  await doubleClicking()
}

phases().catch(reportFailure)
