// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, joint stereo): zero side information
// decodes to silence, so a run of such frames is a valid, quiet sound file.
export function silentMp3(seconds) {
  const frameBytes = 417;
  const frames = Math.ceil((seconds * 44100) / 1152);
  const out = Buffer.alloc(frameBytes * frames);
  for (let f = 0; f < frames; f++) out.set([0xff, 0xfb, 0x90, 0x44], f * frameBytes);
  return out;
}
