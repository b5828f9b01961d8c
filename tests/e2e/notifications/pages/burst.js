// A burst of 1,000 notifications sent at once, then a window command: its answer is reported
// as soon as it comes ("burst-title"), and the notifications' answers once all have come
// ("burst").
const count = 1000

run('burst', async () => {
  const notifies = []
  for (let i = 0; i < count; ++i) {
    notifies.push(settle(invoke('plugin:notification|notify', {
      options: { title: 'burst-' + i, body: 'one of ' + count }
    })))
  }
  const title = await settle(invoke('plugin:window|title'))
  await report('burst-title', { title })
  const answers = await Promise.all(notifies)
  return {
    answered: answers.length,
    resolvedNull: answers.filter((a) => 'resolved' in a && a.resolved === null).length
  }
})
