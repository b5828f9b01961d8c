// Makes every call at once and reports how they were answered: each must come back once, to
// this window, with its own sequence number. An answer for a callback this page does not hold
// (a second answer, or one meant for another window) shows as the router's warning.
const internals = window.__VELTO_INTERNALS__
const label = internals.metadata.currentWindow.label
const calls = Number(new URLSearchParams(location.search).get('calls'))
const deadlineMs = 60000

let strayAnswers = 0
const warn = console.warn
console.warn = (...args) => {
  if (String(args[0]).includes('no callback')) {
    strayAnswers++
  }
  warn(...args)
}

async function run() {
  const outcome = { answered: 0, rejected: 0, mismatched: 0, firstMismatch: null }
  const started = performance.now()
  const pending = []
  for (let seq = 0; seq < calls; seq++) {
    pending.push(
      internals.invoke('plugin:e2e|call', { seq: seq }).then(
        (answer) => {
          outcome.answered++
          if (answer.window !== label || answer.seq !== seq) {
            outcome.mismatched++
            outcome.firstMismatch = outcome.firstMismatch || { seq: seq, answer: answer }
          }
        },
        (reason) => {
          outcome.rejected++
          outcome.firstMismatch = outcome.firstMismatch || { seq: seq, rejected: String(reason) }
        }
      )
    )
  }
  const deadline = new Promise((resolve) => setTimeout(resolve, deadlineMs))
  await Promise.race([Promise.all(pending), deadline])
  outcome.ms = Math.round(performance.now() - started)
  // Late or repeated answers have a moment to show before the count is read.
  await new Promise((resolve) => setTimeout(resolve, 200))
  outcome.strayAnswers = strayAnswers
  await internals.invoke('plugin:e2e|report', outcome)
}

run()
