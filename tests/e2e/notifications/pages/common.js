// What every test page of the notifications uses.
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

function report(phase, results) {
  return invoke('plugin:e2e|report', { phase, results })
}

function run(phase, steps) {
  steps().then(
    (results) => report(phase, results),
    (error) => report('failed', String(error && error.stack ? error.stack : error))
  )
}
