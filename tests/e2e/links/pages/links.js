// Clicks each link the way a user would, and reports whether the click's default action was
// cancelled by the time the page's own window listener saw it, and what the page was told.
const shadow = document.getElementById('host').attachShadow({mode: 'open'});
shadow.innerHTML = '<a id="shadowed" href="https://example.test/shadow" target="_blank">in</a>';
document.getElementById('cancelled').addEventListener('click', (event) => event.preventDefault());

const seen = {};
let current = null;
// Added after the interceptors, so it runs after them; it keeps the page from navigating.
window.addEventListener('click', (event) => {
    seen[current] = event.defaultPrevented;
    event.preventDefault();
});
const rejections = [];
window.addEventListener('unhandledrejection', (event) => rejections.push(String(event.reason)));

function click(name, element, keys = {}) {
    current = name;
    element.dispatchEvent(new MouseEvent(
        'click',
        Object.assign({bubbles: true, cancelable: true, composed: true, button: 0}, keys)));
}

// After the document has loaded, as a user's clicks are: the launcher's interceptor attaches
// to the body only once the document is interactive.
window.addEventListener('load', () => {
    click('blank-https', document.getElementById('blank-https'));
    click('tel-word', document.getElementById('tel-word'));
    click('tel-plus', document.getElementById('tel-plus'));
    click('plain-control', document.getElementById('plain-inner'), {ctrlKey: true});
    click('plain-alt', document.getElementById('plain'), {ctrlKey: true, altKey: true});
    click('plain-meta', document.getElementById('plain'), {ctrlKey: true, metaKey: true});
    click('plain', document.getElementById('plain'));
    click('shadowed', shadow.getElementById('shadowed'));
    click('cancelled', document.getElementById('cancelled'));

    // The refused call's rejection comes from a worker, later on a busy machine; a little
    // longer after it shows whether another follows.
    const started = Date.now();
    const report = () => window.__VELTO_INTERNALS__.invoke(
        'plugin:e2e|report', {phase: 'clicks', results: {seen, rejections}});
    const wait = () => {
        if (rejections.length > 0) {
            setTimeout(report, 1000);
        } else if (Date.now() - started > 30000) {
            report();
        } else {
            setTimeout(wait, 100);
        }
    };
    wait();
});
