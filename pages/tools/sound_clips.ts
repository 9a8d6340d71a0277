// The notes of the pet's four sounds (each 16-bit PCM mono at 44,100 Hz, made by make_sounds.ts).
import type { Note } from './wav';

const note = (at: number, length: number, hz: number, gain = 0.22, wave: Note['wave'] = 'square'): Note => ({
  at,
  length,
  hz,
  gain,
  wave,
});

/** Name, length in seconds, notes. */
export const clips: [string, number, Note[]][] = [
  // A soft blip when the pet is clicked.
  ['tap', 0.09, [note(0, 0.09, 988, 0.25, 'triangle'), note(0.02, 0.07, 1480, 0.12, 'sine')]],
  // A rising major arpeggio: an agent finished.
  ['done', 0.46, [note(0, 0.12, 784), note(0.1, 0.12, 988), note(0.2, 0.12, 1175), note(0.3, 0.16, 1568)]],
  // Two short high-low beeps: the pet wants attention.
  ['alert', 0.3, [note(0, 0.13, 1319, 0.2), note(0.15, 0.15, 988, 0.2)]],
  // Three bell-like chimes: a focus or rest period ended.
  [
    'timer',
    0.7,
    [
      note(0, 0.22, 1047, 0.2, 'sine'),
      note(0.22, 0.22, 1319, 0.2, 'sine'),
      note(0.44, 0.26, 1568, 0.22, 'sine'),
      note(0.44, 0.26, 784, 0.1, 'triangle'),
    ],
  ],
];
