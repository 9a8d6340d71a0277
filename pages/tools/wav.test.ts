import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { clips } from './sound_clips';
import { encodeWav, renderClip, SAMPLE_RATE } from './wav';

describe('pet sounds', () => {
  const lengths: Record<string, number> = { tap: 0.09, done: 0.46, alert: 0.3, timer: 0.7 };

  it.each(Object.entries(lengths))(
    '%s is a 16-bit mono 44.1 kHz clip of %f s, as shipped',
    (name, seconds) => {
      const shipped = readFileSync(resolve(import.meta.dirname, `../public/sounds/${name}.wav`));
      const view = new DataView(shipped.buffer, shipped.byteOffset, shipped.byteLength);
      expect(shipped.subarray(0, 4).toString()).toBe('RIFF');
      expect(view.getUint16(20, true)).toBe(1); // PCM
      expect(view.getUint16(22, true)).toBe(1); // mono
      expect(view.getUint32(24, true)).toBe(SAMPLE_RATE);
      expect(view.getUint16(34, true)).toBe(16);
      expect(view.getUint32(40, true) / 2 / SAMPLE_RATE).toBeCloseTo(seconds, 4);
      // The committed file is what the generator makes today.
      const [, length, notes] = clips.find(([n]) => n === name)!;
      expect(Buffer.from(encodeWav(renderClip(length, notes))).equals(shipped)).toBe(true);
    },
  );

  it('never clips and is not silent', () => {
    for (const [, length, notes] of clips) {
      const samples = renderClip(length, notes);
      const peak = samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
      expect(peak).toBeGreaterThan(0.1);
      expect(peak).toBeLessThanOrEqual(1);
    }
  });
});
