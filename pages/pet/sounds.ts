// The four clips, played through WebAudio: the web view cannot play audio elements from the
// application's own page scheme, so each file is fetched and decoded once.
import type { SoundName } from '../shared';

const VOLUME = 0.6;

export class PetSounds {
  private context: AudioContext | null = null;
  private readonly clips = new Map<SoundName, Promise<AudioBuffer>>();
  /** Clips started and not yet ended; the context runs only while there are any. */
  private playing = 0;

  /** Plays a clip from its start; any failure (no audio device, a missing file) is skipped. */
  play(name: SoundName): void {
    void this.start(name).catch(() => {});
  }

  private async start(name: SoundName): Promise<void> {
    this.context ??= new AudioContext();
    const context = this.context;
    // Counted before any wait, so that a clip ending meanwhile does not suspend under this one.
    this.playing += 1;
    try {
      let clip = this.clips.get(name);
      if (clip === undefined) {
        clip = fetch(`./sounds/${name}.wav`)
          .then((response) => response.arrayBuffer())
          .then((bytes) => context.decodeAudioData(bytes));
        clip.catch(() => this.clips.delete(name));
        this.clips.set(name, clip);
      }
      const buffer = await clip;
      // Queued behind a suspension still under way, so the clip always plays.
      await context.resume();
      const source = context.createBufferSource();
      const gain = context.createGain();
      gain.gain.value = VOLUME;
      source.buffer = buffer;
      source.connect(gain).connect(context.destination);
      source.onended = () => this.ended(context);
      source.start();
    } catch (error) {
      this.ended(context);
      throw error;
    }
  }

  private ended(context: AudioContext): void {
    this.playing -= 1;
    // A running context renders silence for ever and keeps the web process busy.
    if (this.playing === 0) void context.suspend().catch(() => {});
  }
}
