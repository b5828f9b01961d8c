// No notification server on the bus: the page still has its answer.
run('quiet', async () => {
  const r = {}
  new Notification('Nobody listens', { body: 'at all' })
  r.notify = await settle(invoke('plugin:notification|notify', { options: { title: 'Alone' } }))
  r.second = await settle(invoke('plugin:notification|notify', { options: { title: 'Again' } }))
  return r
})
