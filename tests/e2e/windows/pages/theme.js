// The main window's theme as the desktop portal turns it: the answer, what the page's styles
// see, and the events the page hears.
const heard = []

async function seen() {
  return {
    theme: await invoke('plugin:window|theme'),
    prefersDark: matchMedia('(prefers-color-scheme: dark)').matches,
    heard: heard.slice()
  }
}

async function phases() {
  const handler = internals.transformCallback((event) => heard.push(event.payload))
  await invoke('plugin:event|listen', {
    event: 'velto://theme-changed',
    target: { kind: 'Any' },
    handler
  })
  // The portal's answer arrives after the page may have loaded.
  await until(async () => (await invoke('plugin:window|theme')) === 'dark', 20000)
  await report('dark', await seen())
  // The test turns the portal light.
  await until(() => heard[heard.length - 1] === 'light', 20000)
  await report('light', await seen())
}

phases().catch(reportFailure)
