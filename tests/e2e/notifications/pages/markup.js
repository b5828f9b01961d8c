// Bodies that read as markup, or as broken markup, to a server that parses it; each is meant
// as plain text. Sent in order, one notification each, titled by its place.
const bodies = [
  '1 < 2 & 3 > 2',
  '<b>bold</b> <a href="https://evil.test/phish">here</a>',
  'Tom & "Jerry\'s" <3',
  '&amp; stays &amp;, &lt;b&gt; stays too',
  'plain text'
]

run('markup', async () => {
  const r = { answers: [] }
  for (const [place, body] of bodies.entries()) {
    r.answers.push(await settle(invoke('plugin:notification|notify', {
      options: { title: 'markup-' + place, body }
    })))
  }
  r.bodies = bodies
  return r
})
