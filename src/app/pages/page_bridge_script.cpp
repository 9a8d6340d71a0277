#include "app/pages/page_bridge_script.h"

namespace mochi {

namespace {

constexpr std::string_view kScript = R"js((() => {
  'use strict';
  const handler = window.webkit?.messageHandlers?.mochi;
  if (!handler || window.__mochi) return;
  const token = '%TOKEN%';
  const post = (message) =>
    handler.postMessage(JSON.stringify({ ...message, token })).then((text) => JSON.parse(text));
  const listeners = new Map();
  let nextId = 1;
  let firstFrameAt = null;
  const watchFirstFrame = () => {
    if (firstFrameAt !== null || document.visibilityState !== 'visible') return;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        if (firstFrameAt === null) firstFrameAt = performance.timeOrigin + performance.now();
      }),
    );
  };
  document.addEventListener('visibilitychange', watchFirstFrame);
  watchFirstFrame();
  const bridge = Object.freeze({
    label: '%LABEL%',
    invoke: (cmd, args = {}) => post({ cmd, args }),
    op: (op, args = {}) => post({ op, args }),
    listen(event, callback) {
      const id = nextId++;
      listeners.set(id, { event, callback });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
    },
    deliver(event, payloadText) {
      let payload;
      try {
        payload = JSON.parse(payloadText);
      } catch {
        return;
      }
      for (const entry of [...listeners.values()]) {
        if (entry.event !== event) continue;
        try {
          entry.callback(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
    firstFrameAt: () => firstFrameAt,
  });
  Object.defineProperty(window, '__mochi', { value: bridge, writable: false, configurable: false });
})();
)js";

} // namespace

std::string page_bridge_script(std::string_view token) {
    std::string script(kScript);
    script.replace(script.find("%TOKEN%"), 7, token);
    return script;
}

} // namespace mochi
