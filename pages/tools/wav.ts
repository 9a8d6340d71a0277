// 16-bit PCM mono WAV files from synthesised notes, for the pet's four sounds.

export const SAMPLE_RATE = 44_100;

export interface Note {
  /** Start in seconds from the clip's beginning. */
  at: number;
  length: number;
  /** Frequency in hertz. */
  hz: number;
  gain: number;
  /** Square waves sound like the pixel pet; sines are softer. */
  wave: 'square' | 'sine' | 'triangle';
}

function oscillator(wave: Note['wave'], phase: number): number {
  const p = phase - Math.floor(phase);
  if (wave === 'sine') return Math.sin(2 * Math.PI * p);
  if (wave === 'square') return p < 0.5 ? 1 : -1;
  return 4 * Math.abs(p - 0.5) - 1;
}

/** Mixes the notes into a clip of exactly that many seconds; each note fades in and out quickly. */
export function renderClip(seconds: number, notes: readonly Note[]): Float32Array {
  const samples = new Float32Array(Math.round(seconds * SAMPLE_RATE));
  for (const note of notes) {
    const first = Math.round(note.at * SAMPLE_RATE);
    const count = Math.round(note.length * SAMPLE_RATE);
    const attack = Math.min(count / 4, 0.004 * SAMPLE_RATE);
    for (let i = 0; i < count && first + i < samples.length; i++) {
      const left = count - i;
      const envelope = Math.min(1, i / attack) * Math.pow(left / count, 1.6);
      samples[first + i] += note.gain * envelope * oscillator(note.wave, (note.hz * i) / SAMPLE_RATE);
    }
  }
  return samples;
}

/** The WAV file bytes of a clip (samples clipped to -1..1). */
export function encodeWav(samples: Float32Array): Uint8Array {
  const bytes = new Uint8Array(44 + samples.length * 2);
  const view = new DataView(bytes.buffer);
  const text = (at: number, value: string) => {
    for (let i = 0; i < value.length; i++) bytes[at + i] = value.charCodeAt(i);
  };
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, SAMPLE_RATE, true);
  view.setUint32(28, SAMPLE_RATE * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, samples.length * 2, true);
  samples.forEach((s, i) =>
    view.setInt16(44 + i * 2, Math.round(Math.max(-1, Math.min(1, s)) * 32767), true),
  );
  return bytes;
}
