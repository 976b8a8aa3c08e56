// The speaker's samples, played in the order the program handed them over; silence when it
// has handed over nothing more. Reports how many it has played, so that the program renders
// only a little ahead of the sound.
'use strict';

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;
    this.played = 0;
    this.unreported = 0;
    this.port.onmessage = (e) => { this.blocks.push(e.data); };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.blocks.length) {
      const block = this.blocks[0];
      const n = Math.min(out.length - i, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, i);
    this.played += i;
    this.unreported += i;
    // Every few quanta while playing, and once more when the samples run out.
    if (this.unreported >= 512 || (i > 0 && this.blocks.length === 0)) {
      this.port.postMessage({ played: this.played, time: currentTime + out.length / sampleRate });
      this.unreported = 0;
    }
    return true;
  }
}

registerProcessor('kotir-speaker', SpeakerProcessor);
