import { describe, expect, it } from 'vitest';
import { UNKNOWN_SPRITE, type SpritePlanStep } from '../shared/host';
import { SpriteSender, type SpriteHost } from './sprite_sender';

/** A host keeping at most `room` frames, oldest out first, like the application does. */
function fakeHost(room = 8) {
  const kept = new Map<string, string>();
  const calls: { key?: string; rgba: string | null; layer: number; then?: readonly SpritePlanStep[] }[] = [];
  const shown: string[] = [];
  let failNext: unknown = null;
  const host: SpriteHost = {
    drawKept: async (key, rgba, _w, _h, _x, _y, _scale, then) => {
      calls.push({ key, rgba, layer: 0, then });
      await Promise.resolve();
      if (failNext !== null) {
        const error = failNext;
        failNext = null;
        throw error;
      }
      // Like the host: every frame named must be kept or come with its pixels, or nothing happens.
      const frames = [{ key, rgba }, ...(then ?? []).map((s) => ({ key: s.key, rgba: s.rgba ?? null }))];
      const arriving = new Map(frames.filter((f) => f.rgba !== null).map((f) => [f.key, f.rgba!]));
      if (frames.some((f) => !arriving.has(f.key) && !kept.has(f.key))) throw UNKNOWN_SPRITE;
      for (const [k, text] of arriving) {
        kept.delete(k);
        kept.set(k, text);
        if (kept.size > room) kept.delete(kept.keys().next().value!);
      }
      shown.push(rgba ?? kept.get(key)!);
    },
    drawBubble: async (_rgba, width) => {
      calls.push({ rgba: `${width}`, layer: 1 });
      await Promise.resolve();
    },
  };
  return { host, calls, shown, kept, failWith: (e: unknown) => (failNext = e) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const frame = (value: number) => new Uint8ClampedArray([value, 0, 0, 255]);
const base64 = (value: number) => btoa(String.fromCharCode(value, 0, 0, 255));

describe('SpriteSender', () => {
  it('sends a frame shown again by its key alone, and the pixels the host shows are right', async () => {
    const { host, calls, shown } = fakeHost();
    const sender = new SpriteSender(host);
    const [a, b] = [frame(1), frame(2)];
    for (const f of [a, b, a, b, a]) {
      sender.send(f, 1, 1, 0, 0, 3);
      await settle();
    }
    expect(calls.map((c) => c.rgba)).toEqual([base64(1), base64(2), null, null, null]);
    expect(shown).toEqual([1, 2, 1, 2, 1].map(base64));
    expect(new Set(calls.map((c) => c.key)).size).toBe(2);
  });

  it('sends the pixels again when the host forgot the frame, and not after another failure', async () => {
    const { host, calls, shown, kept, failWith } = fakeHost();
    const sender = new SpriteSender(host);
    const a = frame(7);
    sender.send(a, 1, 1, 0, 0, 1);
    await settle();
    kept.clear(); // the host let it go
    sender.send(a, 1, 1, 0, 0, 1);
    await settle();
    expect(calls.slice(1).map((c) => c.rgba)).toEqual([null, base64(7)]);
    expect(shown).toEqual([base64(7), base64(7)]);
    failWith('window gone');
    sender.send(a, 1, 1, 0, 0, 1);
    await settle();
    expect(calls).toHaveLength(4);
    // A failed call may have left the host without the frame: the next one carries the pixels.
    sender.send(a, 1, 1, 0, 0, 1);
    await settle();
    expect(calls.at(-1)!.rgba).toBe(base64(7));
  });

  it('shows the right pixels with more poses than the host keeps, and after a reload', async () => {
    const { host, shown } = fakeHost(3);
    const frames = [1, 2, 3, 4, 5].map(frame);
    const first = new SpriteSender(host);
    for (const f of [...frames, frames[4]!, frames[3]!, ...frames, frames[0]!]) {
      first.send(f, 1, 1, 0, 0, 1);
      await settle();
    }
    // A reloaded page numbers its frames afresh, over keys the host still keeps (the first's 1).
    const second = new SpriteSender(host);
    for (const f of [frame(9), frame(8), frame(9)]) {
      second.send(f, 1, 1, 0, 0, 1);
      await settle();
    }
    expect(shown).toEqual([1, 2, 3, 4, 5, 5, 4, 1, 2, 3, 4, 5, 1, 9, 8, 9].map(base64));
  });

  it('lets only the newest frame of each layer wait while a call is on its way', async () => {
    const { host, calls } = fakeHost();
    const sender = new SpriteSender(host);
    sender.send(frame(1), 1, 1, 0, 0, 1);
    sender.send(frame(2), 1, 1, 0, 0, 1);
    sender.send(frame(3), 1, 1, 0, 0, 1);
    sender.sendBubble({ rgba: new Uint8ClampedArray(16), width: 2, height: 2, x: 0, y: 0 });
    sender.clearBubble();
    sender.clearBubble(); // nothing shown: nothing to clear
    await settle();
    expect(calls.map((c) => [c.layer, c.rgba])).toEqual([
      [0, base64(1)],
      [0, base64(3)],
      [1, '1'],
    ]);
  });

  it('sends a plan with the pixels of the frames the host lacks, and all of them when it forgot one', async () => {
    const { host, calls, kept } = fakeHost();
    const sender = new SpriteSender(host);
    const [a, b, c] = [frame(1), frame(2), frame(3)];
    sender.send(a, 1, 1, 0, 0, 3);
    await settle();
    sender.send(a, 1, 1, 0, 0, 3, [
      { rgba: b, after: 600 },
      { rgba: a, after: 1200 },
      { rgba: b, after: 1800.4 },
    ]);
    await settle();
    const [, second] = calls;
    expect(second!.rgba).toBeNull();
    expect(second!.then).toEqual([
      { key: '2', rgba: base64(2), after: 600 },
      { key: '1', after: 1200 },
      { key: '2', after: 1800 },
    ]);
    kept.delete('2'); // the host let one go
    sender.send(c, 1, 1, 0, 0, 3, [{ rgba: b, after: 600 }]);
    await settle();
    expect(calls.slice(2).map((call) => [call.rgba, call.then])).toEqual([
      [base64(3), [{ key: '2', after: 600 }]],
      [base64(3), [{ key: '2', rgba: base64(2), after: 600 }]],
    ]);
    // A plain frame afterwards goes by its key: the host has it again.
    sender.send(b, 1, 1, 0, 0, 3);
    await settle();
    expect(calls.at(-1)).toMatchObject({ key: '2', rgba: null, then: undefined });
  });
});
