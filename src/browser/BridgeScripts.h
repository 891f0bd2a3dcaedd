#pragma once

namespace zelvane {

// The scripts behind `window.external`, injected at document start in every
// frame.
//
// Pages may change anything in their own script world: prototypes, JSON,
// prompt(), the event functions. So the part that talks to the client lives in
// an isolated world of its own, which page scripts cannot reach: it holds the
// secret marker, makes the only prompt() call, and names the frame's origin as
// the engine reports it there. The page's world only hands the call over, as
// one primitive string in a synchronous DOM event, and takes the reply back the
// same way; a page that tampers with its own world can spoil only its own calls,
// which go out under its own true origin anyway.

// The world the carrier runs in.
inline constexpr const char* kBridgeWorld = "zelvane-bridge";

// Events between the two worlds, put in for %CALL% and %REPLY%. Their details
// are strings: a DOM event carries primitives between worlds, never objects.
inline constexpr const char* kBridgeCallEvent = "zelvane-bridge-call";
inline constexpr const char* kBridgeReplyEvent = "zelvane-bridge-reply";

// clang-format off

// The page's world: defines window.external. Only built-ins taken before any
// page script runs are used, and only on values this script made itself.
// A call goes over as "<length>:<text>" for the method name and for each
// string argument, and "-" for any argument that is not a string.
inline constexpr const char* kPageBridgeScript = R"JS((function () {
  'use strict';
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const Custom = CustomEvent;
  const Failure = TypeError;
  const Handler = Proxy;
  const lower = String.prototype.toLowerCase;
  const slice = String.prototype.slice;
  const define = Object.defineProperty;
  const win = window;
  let reply = null;
  apply(listen, win, ['%REPLY%', function (event) {
    reply = apply(detailOf, event, []);
  }, true]);

  function encode(name, args) {
    let out = name.length + ':' + name;
    const count = args.length;
    for (let i = 0; i < count; ++i) {
      const arg = args[i];
      out += typeof arg === 'string' ? arg.length + ':' + arg : '-';
    }
    return out;
  }

  function call(name, args) {
    reply = null;
    const event = new Custom('%CALL%', {__proto__: null, detail: encode(name, args)});
    apply(dispatch, win, [event]);
    const answer = reply;
    reply = null;
    if (typeof answer !== 'string' || answer.length === 0) return undefined;
    const text = apply(slice, answer, [1]);
    if (answer[0] === 'e') throw new Failure(text);
    return answer[0] === 'v' ? text : undefined;
  }

  function known(name) {
    return name === 'wd_japi' || name === 'api_close';
  }

  const external = new Handler(Object.create(null), {
    __proto__: null,
    get(target, prop) {
      if (typeof prop !== 'string') return undefined;
      if (!known(apply(lower, prop, []))) {
        throw new Failure('window.external has no method ' + prop);
      }
      return function (...args) { return call(prop, args); };
    },
    has(target, prop) {
      return typeof prop === 'string' && known(apply(lower, prop, []));
    },
    set() { return false; },
    defineProperty() { return false; },
    deleteProperty() { return false; },
  });
  define(win, 'external', {__proto__: null, value: external, writable: false, configurable: false});
})();)JS";

// The isolated world: takes a call from the page's world, asks the client
// through prompt() with the marker, and hands the answer back as "v<value>",
// "e<message>" or "" for nothing. %MARKER% is replaced by a JSON string.
inline constexpr const char* kCarrierBridgeScript = R"JS((function () {
  'use strict';
  const marker = %MARKER%;
  const ask = window.prompt.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;

  function decode(data) {
    const parts = [];
    let at = 0;
    while (at < data.length) {
      if (data[at] === '-') {
        parts.push(null);
        ++at;
        continue;
      }
      const colon = data.indexOf(':', at);
      const digits = colon < 0 ? '' : data.slice(at, colon);
      if (!/^[0-9]{1,9}$/.test(digits)) return null;
      const end = colon + 1 + Number(digits);
      if (end > data.length) return null;
      parts.push(data.slice(colon + 1, end));
      at = end;
    }
    return parts.length > 0 && typeof parts[0] === 'string' ? parts : null;
  }

  function answer(text) {
    window.dispatchEvent(new CustomEvent('%REPLY%', {detail: text}));
  }

  window.addEventListener('%CALL%', function (event) {
    const data = event.detail;
    const parts = typeof data === 'string' ? decode(data) : null;
    if (!parts) return answer('');
    // window.origin is the frame's security origin: "null" for a sandbox or a
    // data: page, the creator's for an about:blank child.
    const message = stringify({
      o: String(window.origin),
      t: window === window.top,
      m: parts[0],
      a: parts.slice(1),
    });
    const reply = ask(marker, message);
    let text = '';
    try {
      const r = typeof reply === 'string' ? parse(reply) : null;
      if (r && typeof r.e === 'string') text = 'e' + r.e;
      else if (r && typeof r.v === 'string') text = 'v' + r.v;
    } catch (e) {
      text = '';
    }
    answer(text);
  }, true);
})();)JS";

// The message the painted script posts, from the isolated world.
inline constexpr const char* kPaintedMessage = "zelvane-painted";

// The isolated world of the main frame: tells the client once the document
// has painted. Committing says only that the first bytes came; the parse is
// done at DOMContentLoaded, and the frame after the one that the first
// animation callback precedes has been drawn with that content in it. The
// engine runs no animation callbacks for a page it does not show, so the
// message also says that the view was on screen.
inline constexpr const char* kPaintedScript = R"JS((function () {
  'use strict';
  const post = () => window.webkit.messageHandlers['%NAME%'].postMessage('');
  const painted = () => requestAnimationFrame(() => requestAnimationFrame(post));
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', painted, {once: true});
  } else {
    painted();
  }
})();)JS";
// clang-format on

}  // namespace zelvane
