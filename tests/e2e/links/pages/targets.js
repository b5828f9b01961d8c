// Targets holding control characters, on every command that opens one; each answer in order,
// then one clean address, whose opening the test waits for.
const calls = [
  ['plugin:opener|open_url', { url: 'https://example.test/x\u0000tail' }],
  ['plugin:opener|open_url', { url: 'https://example.test/x\nfile:///etc/passwd' }],
  ['plugin:opener|open_url', { url: 'https://example.test/x\r' }],
  ['plugin:opener|open_url', { url: 'https://example.test/\ttab' }],
  ['plugin:opener|open_url', { url: '\u001b[31mhttps://example.test/' }],
  ['plugin:opener|open_url', { url: 'https://example.test/del\u007f' }],
  ['plugin:opener|open_path', { path: '/tmp/x\u0000y' }],
  ['plugin:opener|open_path', { path: '/tmp\n/etc/passwd' }],
  ['plugin:opener|open_path', { path: '/tmp/clean' }],
  ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp', '/etc/passwd\u0000.d'] }],
  ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp\n/etc'] }],
  ['plugin:shell|open', { path: 'https://example.test/x\u0000tail' }],
  ['plugin:shell|open', { path: 'tel:5551234\nfile:///etc/passwd' }],
  ['plugin:shell|open', { path: 'mailto:someone\u007f' }]
]

run('targets', async () => {
  const answers = []
  for (const [command, args] of calls) {
    answers.push(await settle(invoke(command, args)))
  }
  const clean = await settle(invoke('plugin:opener|open_url', { url: 'https://example.test/clean' }))
  return { answers, clean }
})
