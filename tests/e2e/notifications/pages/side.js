// A window labelled neither "main" nor "meeting-*": the notification commands are not its.
run('side', async () => {
  const r = {}
  r.notify = await settle(invoke('plugin:notification|notify', { options: { title: 'Side' } }))
  return r
})
