// The unread count changing quickly while the session bus is slow; then a query, which the
// main thread answers only when the badge is not holding it. The test presses a key once the
// bus is slow.
function keyPress() {
  return new Promise((resolve) => addEventListener('keydown', resolve, { once: true }))
}

async function phases() {
  const pressed = keyPress()
  await report('loaded', true)
  await pressed
  const r = { answers: [] }
  for (const value of [1, 2, 3]) {
    r.answers.push(await invoke('plugin:window|set_badge_count', { value }))
  }
  r.title = await invoke('plugin:window|title')
  await report('badge', r)
}

phases().catch(reportFailure)
