// Opens web, mail and telephone links with a new-window target in the default application,
// whatever the button, the keys held or an earlier cancellation of the click.
const prefixes = ['http://', 'https://', 'mailto:', 'tel:'];

function openLinks() {
    const body = document.body;
    if (!body) {
        return;
    }
    body.addEventListener('click', (event) => {
        let element = event.target instanceof Element ? event.target : null;
        while (element) {
            if (element.matches('a')) {
                const href = element.href;
                if (typeof href === 'string' && href !== '' && element.target === '_blank' &&
                    prefixes.some((prefix) => href.startsWith(prefix))) {
                    window.__VELTO_INTERNALS__.invoke('plugin:shell|open', {path: href});
                    event.preventDefault();
                }
                return;
            }
            element = element.parentElement;
        }
    });
}

if (document.readyState === 'complete' || document.readyState === 'interactive') {
    openLinks();
} else {
    window.addEventListener('DOMContentLoaded', openLinks);
}
