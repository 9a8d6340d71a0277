// The four clips, played through WebAudio: the web view cannot play audio elements from the
// application's own page scheme, so each file is fetched and decoded once.
import type { SoundName } from '../shared';

const VOLUME = 0.6;

export class PetSounds {
  private context: AudioContext | null = null;
  private readonly clips = new Map<SoundName, Promise<AudioBuffer>>();

  /** Plays a clip from its start; any failure (no audio device, a missing file) is skipped. */
  play(name: SoundName): void {
    void this.start(name).catch(() => {});
  }

  private async start(name: SoundName): Promise<void> {
    this.context ??= new AudioContext();
    const context = this.context;
    let clip = this.clips.get(name);
    if (clip === undefined) {
      clip = fetch(`./sounds/${name}.wav`)
        .then((response) => response.arrayBuffer())
        .then((bytes) => context.decodeAudioData(bytes));
      clip.catch(() => this.clips.delete(name));
      this.clips.set(name, clip);
    }
    const buffer = await clip;
    if (context.state === 'suspended') await context.resume();
    const source = context.createBufferSource();
    const gain = context.createGain();
    gain.gain.value = VOLUME;
    source.buffer = buffer;
    source.connect(gain).connect(context.destination);
    source.start();
  }
}
