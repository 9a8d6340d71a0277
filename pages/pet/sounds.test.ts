import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PetSounds } from './sounds';

/** An audio context that records its state changes; sources end when the test says so. */
class FakeContext {
  static made: FakeContext[] = [];
  state: 'running' | 'suspended' = 'running';
  readonly log: string[] = [];
  readonly sources: { onended: (() => void) | null; started: boolean }[] = [];
  destination = {};
  constructor() {
    FakeContext.made.push(this);
  }
  async resume() {
    this.state = 'running';
    this.log.push('resume');
  }
  async suspend() {
    this.state = 'suspended';
    this.log.push('suspend');
  }
  async decodeAudioData() {
    return {};
  }
  createGain() {
    return { gain: { value: 1 }, connect: (next: unknown) => next };
  }
  createBufferSource() {
    const source = {
      buffer: null,
      onended: null as (() => void) | null,
      started: false,
      connect: (next: unknown) => next,
      start: () => {
        source.started = true;
        this.log.push('start');
      },
    };
    this.sources.push(source);
    return source;
  }
}

const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  FakeContext.made = [];
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('fetch', async () => ({ arrayBuffer: async () => new ArrayBuffer(8) }));
});

afterEach(() => vi.unstubAllGlobals());

describe('PetSounds', () => {
  it('suspends the context once the last clip has ended, and resumes it for the next', async () => {
    const sounds = new PetSounds();
    sounds.play('tap');
    sounds.play('done');
    await settle();
    const [context] = FakeContext.made;
    expect(context.sources.map((s) => s.started)).toEqual([true, true]);
    context.sources[0].onended?.();
    expect(context.log).not.toContain('suspend'); // one clip still plays
    context.sources[1].onended?.();
    await settle();
    expect(context.state).toBe('suspended');

    sounds.play('alert');
    await settle();
    expect(context.state).toBe('running');
    expect(context.log.slice(-2)).toEqual(['resume', 'start']);
    expect(FakeContext.made).toHaveLength(1);
  });

  it('a clip that cannot be fetched leaves the context suspended', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new Error('missing');
    });
    const sounds = new PetSounds();
    sounds.play('timer');
    await settle();
    await settle();
    expect(FakeContext.made[0].state).toBe('suspended');
  });
});
