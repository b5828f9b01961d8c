// How the main window fits the desktop, as its page measures it: the theme, the content
// area, and key presses the page takes or leaves to the menu. Each phase ends with a report.
const text = document.getElementById('text')

// The viewport once the window has its size: two equal readings in a row.
async function settledViewport() {
  let last = ''
  for (let i = 0; i < 50; i++) {
    const now = innerWidth + 'x' + innerHeight
    if (now === last && innerWidth > 0) {
      break
    }
    last = now
    await wait(200)
  }
  return { width: innerWidth, height: innerHeight }
}

// The next key press with the control key, taken (its default prevented) or left.
function nextControlKey(take) {
  return new Promise((resolve) => {
    const seen = (event) => {
      if (!event.ctrlKey || event.key === 'Control') {
        return
      }
      removeEventListener('keydown', seen, true)
      if (take) {
        event.preventDefault()
      }
      resolve(event.key)
    }
    addEventListener('keydown', seen, true)
  })
}

// What the text area holds once any undo the press caused has happened.
function textAfterUndo(limitMs) {
  return new Promise((resolve) => {
    const done = (inputType) => resolve({ value: text.value, inputType })
    text.addEventListener('input', (event) => done(event.inputType), { once: true })
    setTimeout(() => done(null), limitMs)
  })
}

async function phases() {
  text.focus()
  document.execCommand('insertText', false, 'hello')
  const taken = nextControlKey(true)
  await report('ready', {
    viewport: await settledViewport(),
    ratio: devicePixelRatio,
    inner: await invoke('plugin:window|inner_size'),
    webview: await invoke('plugin:webview|webview_size'),
    theme: await invoke('plugin:window|theme'),
    prefersDark: matchMedia('(prefers-color-scheme: dark)').matches
  })

  const takenKey = await taken
  const afterTaken = await textAfterUndo(1000)
  const left = nextControlKey(false)
  await report('taken', { key: takenKey, text: afterTaken })

  const leftKey = await left
  await report('left', { key: leftKey, text: await textAfterUndo(5000) })
}

phases().catch(reportFailure)
