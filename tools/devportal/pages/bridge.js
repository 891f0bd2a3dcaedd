// The pages' one road to the client: window.external with its two methods,
// "WD_JAPI" and "API_close". Outside the client (a plain browser) the calls
// are skipped with a small notice, and the page goes on working.
(function () {
  'use strict';

  var calls = [];
  var skipped = [];
  var toastTimer = 0;

  // Only the two documented names are read: the client answers any other
  // name with a script error.
  function member(name) {
    try {
      var ext = window.external;
      if (ext && ext[name] !== undefined && ext[name] !== null) return ext;
    } catch (e) {
      // Reading window.external can itself fail in some hosts.
    }
    return null;
  }

  function notice(text) {
    var toast = document.getElementById('portal-toast');
    if (!toast) {
      toast = document.createElement('div');
      toast.id = 'portal-toast';
      toast.className = 'toast';
      document.body.appendChild(toast);
    }
    toast.textContent = text;
    toast.style.opacity = '1';
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { toast.style.opacity = '0'; }, 4000);
  }

  function skip(command) {
    skipped.push(command);
    notice('浏览器预览：未连接客户端，已跳过 ' + skipped.slice(-4).join('、'));
  }

  // Sends a command; returns what the client returned (only "getApiVersion"
  // returns anything), or undefined.
  function call(command, parameter) {
    var hasParameter = arguments.length > 1;
    calls.push(hasParameter ? [command, String(parameter)] : [command]);
    var ext = member('WD_JAPI');
    if (!ext) {
      skip(command);
      return undefined;
    }
    try {
      return hasParameter ? ext.WD_JAPI(command, String(parameter)) : ext.WD_JAPI(command);
    } catch (e) {
      notice('客户端命令 ' + command + ' 调用失败');
      return undefined;
    }
  }

  function close() {
    calls.push(['API_close']);
    var ext = member('API_close');
    if (!ext) {
      skip('API_close');
      return false;
    }
    try {
      ext.API_close();
      return true;
    } catch (e) {
      return false;
    }
  }

  function version() {
    var ext = member('WD_JAPI');
    if (!ext) return '';
    try {
      var answer = ext.WD_JAPI('getApiVersion');
      return answer === undefined || answer === null ? '' : String(answer);
    } catch (e) {
      return '';
    }
  }

  window.Portal = {
    call: call,
    close: close,
    version: version,
    inClient: function () { return member('WD_JAPI') !== null; },
    notice: notice,
    // Every call the page made, in order, for tests and for a look in the
    // browser's console: [command, parameter] or [command].
    calls: calls
  };
})();
