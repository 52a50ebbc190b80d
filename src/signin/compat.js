// Old-engine idioms for the site pages and the sign-in scripts. Injected
// into every frame before the page's own scripts run. Everything here only
// adds what the page lacks; nothing that exists is replaced.
(function () {
  'use strict';
  if (window.__qingliCompat) return;
  Object.defineProperty(window, '__qingliCompat', { value: true });

  var mouseEvents = /^(click|dblclick|contextmenu|mouse(down|up|over|out|move|enter|leave))$/;
  var keyEvents = /^key(down|up|press)$/;
  var quietEvents = /^(focus|blur|load|unload|mouseenter|mouseleave|scroll)$/;

  function addMethod(proto, name, fn) {
    if (proto && !(name in proto)) {
      Object.defineProperty(proto, name, { value: fn, writable: true, configurable: true });
    }
  }

  // target.fireEvent("onclick") dispatches "click"; the name is not case
  // sensitive ("onFocus"). Returns false when a handler cancelled it.
  function fireEvent(name) {
    var type = String(name).toLowerCase().replace(/^on/, '');
    var init = { bubbles: !quietEvents.test(type), cancelable: true };
    var ev;
    if (mouseEvents.test(type)) {
      init.view = window;
      ev = new MouseEvent(type, init);
    } else if (keyEvents.test(type)) {
      ev = new KeyboardEvent(type, init);
    } else if (type === 'focus' || type === 'blur') {
      ev = new FocusEvent(type, init);
    } else {
      ev = new Event(type, init);
    }
    return this.dispatchEvent(ev);
  }

  // Only what the sign-in scripts and expandos need: no attachEvent and the
  // like, which pages take as the sign of the old engine and then reach for
  // its other objects (ActiveXObject ...) that are not there.
  addMethod(Element.prototype, 'fireEvent', fireEvent);
  addMethod(Element.prototype, 'Focus', function () { if (this.focus) this.focus(); });

  // Attributes written in the markup read as properties ("expandos").
  // Reading gives the attribute's text (undefined when absent); assigning
  // makes a plain property of the element, as a script expects.
  function expando(name) {
    return {
      configurable: true,
      enumerable: false,
      get: function () {
        return this.hasAttribute(name) ? this.getAttribute(name) : undefined;
      },
      set: function (v) {
        Object.defineProperty(this, name, { value: v, writable: true, configurable: true, enumerable: true });
      }
    };
  }
  ['k_value', 'root'].forEach(function (name) {
    if (!(name in Element.prototype)) Object.defineProperty(Element.prototype, name, expando(name));
  });

  // The same for any other attribute whose name is a plain identifier and
  // that the element has no property of that name for.
  var identifier = /^[a-z_$][a-z0-9_$]*$/i;
  function adopt(el, name) {
    if (identifier.test(name) && !(name in el)) Object.defineProperty(el, name, expando(name));
  }
  function adoptElement(el) {
    if (el.nodeType !== 1) return;
    var attrs = el.attributes;
    for (var i = 0; i < attrs.length; i++) adopt(el, attrs[i].name);
  }
  function adoptTree(node) {
    if (node.nodeType !== 1) return;
    adoptElement(node);
    var all = node.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) adoptElement(all[i]);
  }
  var observer = new MutationObserver(function (records) {
    var seen = new Set();
    records.forEach(function (r) {
      if (r.type === 'attributes') {
        adopt(r.target, r.attributeName);
        return;
      }
      for (var i = 0; i < r.addedNodes.length; i++) {
        var n = r.addedNodes[i];
        if (!seen.has(n)) { seen.add(n); adoptTree(n); }
      }
    });
  });
  observer.observe(document, { childList: true, subtree: true, attributes: true });
})();
