// What the test pages of every folder share: commands, their outcomes as values, waits, and
// reports to the test plug-in, which the test reads as <results>/<phase>.json.
const internals = window.__VELTO_INTERNALS__

function invoke(command, args) {
  return internals.invoke(command, args)
}

function settle(promise) {
  return promise.then(
    (value) => ({ resolved: value }),
    (reason) => ({ rejected: reason })
  )
}

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms))
}

// Whether `check` (which may return a promise) held within `limitMs`.
async function until(check, limitMs) {
  const end = Date.now() + limitMs
  while (Date.now() < end) {
    if (await check()) {
      return true
    }
    await wait(50)
  }
  return false
}

function report(phase, results) {
  return invoke('plugin:e2e|report', { phase, results })
}

// The phase "failed" ends the test's wait for any other report.
function reportFailure(error) {
  return report('failed', String(error && error.stack ? error.stack : error))
}

// Runs `steps` and reports what they return as `phase`.
function run(phase, steps) {
  steps().then((results) => report(phase, results), reportFailure)
}
