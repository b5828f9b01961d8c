// Opens links with a new-window target, and links clicked with Control or Shift, in the
// default application. Reaches anchors inside open shadow trees through the composed path.
// Acts only on clicks nothing has cancelled yet, so the process launcher's interceptor on the
// body, which runs first, takes the plain new-window links.
const protocols = ['http:', 'https:', 'mailto:', 'tel:'];

function anchorOf(event) {
    for (const node of event.composedPath()) {
        if (node instanceof Node && node.nodeName.toUpperCase() === 'A') {
            return node;
        }
    }
    return null;
}

function parsed(href) {
    try {
        return new URL(href);
    } catch (_) {
        return null;
    }
}

window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
        return;
    }
    const anchor = anchorOf(event);
    if (!anchor || !anchor.href ||
        (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey)) {
        return;
    }
    const url = parsed(anchor.href);
    if (url && protocols.includes(url.protocol)) {
        event.preventDefault();
        window.__VELTO_INTERNALS__.invoke('plugin:opener|open_url', {url: url.href});
    }
});
