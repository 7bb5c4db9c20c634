// The interface sounds, synthesised here: struck sine notes with soft overtones and filtered
// noise, each with smooth edges so nothing clicks, normalised to the same peak. The page plays
// them at low volumes (0.22, 0.16 and 0.05), so the files themselves are near full scale.
import { spawnSync } from "node:child_process";

export const RATE = 48000;
const PEAK = 0.89;

function render(seconds, sample) {
  const out = new Float64Array(Math.round(seconds * RATE));
  for (let i = 0; i < out.length; i++) out[i] = sample(i / RATE);
  return out;
}

// A note struck at `start`: a 4 ms rise, then an exponential fall with time constant `decay`;
// the overtones fall faster, as on a small bell or a marimba bar.
function note(t, start, freq, decay) {
  const u = t - start;
  if (u < 0) return 0;
  const rise = Math.min(1, u / 0.004);
  const w = 2 * Math.PI * freq * u;
  return rise * Math.exp(-u / decay) * (Math.sin(w) + 0.3 * Math.exp(-u / (decay * 0.4)) * Math.sin(2 * w) + 0.08 * Math.exp(-u / (decay * 0.25)) * Math.sin(3 * w));
}

// A raised-cosine fade over the last `seconds`, so every sound ends on silence.
function fadeOut(samples, seconds) {
  const n = Math.round(seconds * RATE);
  for (let i = 0; i < n && i < samples.length; i++) samples[samples.length - 1 - i] *= 0.5 - 0.5 * Math.cos((Math.PI * i) / n);
  return samples;
}

function normalise(samples) {
  let peak = 0;
  for (const v of samples) peak = Math.max(peak, Math.abs(v));
  for (let i = 0; i < samples.length; i++) samples[i] *= PEAK / peak;
  return samples;
}

// Two rising notes a fourth apart (G5, then C6): a gentle "ding-dong" upwards.
export function notificationSound() {
  return normalise(fadeOut(render(0.6, (t) => note(t, 0, 783.99, 0.16) + 0.85 * note(t, 0.09, 1046.5, 0.2)), 0.04));
}

// A short soft tick: a tone gliding from 1500 Hz down to 900 Hz in 30 ms over a low body.
export function tabSound() {
  return normalise(
    fadeOut(
      render(0.12, (t) => {
        // The phase of a frequency 900 + 600·e^(-t/12 ms), integrated.
        const phase = 2 * Math.PI * (900 * t + 600 * 0.012 * (1 - Math.exp(-t / 0.012)));
        const rise = Math.min(1, t / 0.002);
        return rise * (Math.exp(-t / 0.022) * Math.sin(phase) + 0.5 * Math.exp(-t / 0.03) * Math.sin(2 * Math.PI * 440 * t));
      }),
      0.02,
    ),
  );
}

// "Shhh…": noise through a band pass around 3.2 kHz, swelling in and dying away over a second.
export function hushSound() {
  let seed = 0x2545f491;
  const noise = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return ((seed >>> 0) / 0xffffffff) * 2 - 1;
  };
  // A two-pole band pass (constant peak gain) at `freq` with quality `q`, run twice for a softer skirt.
  const bandPass = (freq, q) => {
    const w = (2 * Math.PI * freq) / RATE;
    const alpha = Math.sin(w) / (2 * q);
    const a0 = 1 + alpha;
    const [b0, b2, a1, a2] = [alpha / a0, -alpha / a0, (-2 * Math.cos(w)) / a0, (1 - alpha) / a0];
    let [x1, x2, y1, y2] = [0, 0, 0, 0];
    return (x) => {
      const y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
      [x2, x1, y2, y1] = [x1, x, y1, y];
      return y;
    };
  };
  const first = bandPass(3200, 0.9);
  const second = bandPass(3200, 0.9);
  return normalise(
    fadeOut(
      render(1.1, (t) => {
        const swell = t < 0.3 ? Math.sin((Math.PI / 2) * (t / 0.3)) ** 2 : Math.exp(-(t - 0.3) / 0.28);
        return swell * second(first(noise()));
      }),
      0.05,
    ),
  );
}

// MP3 (MPEG-1 Layer III, mono, 96 kbit/s) through Debian's LAME encoder, which writes the same
// bytes for the same samples.
export function encodeMp3(samples) {
  const pcm = Buffer.alloc(samples.length * 2);
  for (let i = 0; i < samples.length; i++) pcm.writeInt16LE(Math.round(Math.max(-1, Math.min(1, samples[i])) * 32767), i * 2);
  const run = spawnSync("lame", ["--silent", "-r", "-s", "48", "--bitwidth", "16", "--signed", "--little-endian", "-m", "m", "-b", "96", "-q", "2", "-", "-"], { input: pcm, maxBuffer: 16 << 20 });
  if (run.error || run.status !== 0) {
    throw new Error(`make-assets: encoding a sound with lame failed (${run.error?.message ?? run.stderr.toString().trim()}); scripts/bootstrap.sh installs it`);
  }
  return run.stdout;
}
