// The unread count changing quickly while the session bus is slow; then a query, which the
// main thread answers only when the badge is not holding it. The test presses a key once the
// bus is slow.
const internals = window.__VELTO_INTERNALS__

function invoke(command, args) {
  return internals.invoke(command, args)
}

function keyPress() {
  return new Promise((resolve) => addEventListener('keydown', resolve, { once: true }))
}

async function run() {
  const pressed = keyPress()
  await invoke('plugin:e2e|report', { phase: 'loaded', results: true })
  await pressed
  const r = { answers: [] }
  for (const value of [1, 2, 3]) {
    r.answers.push(await invoke('plugin:window|set_badge_count', { value }))
  }
  r.title = await invoke('plugin:window|title')
  await invoke('plugin:e2e|report', { phase: 'badge', results: r })
}

run().catch((error) =>
  invoke('plugin:e2e|report', { phase: 'failed', results: String(error) })
)
