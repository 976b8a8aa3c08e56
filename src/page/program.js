// The program as emscripten builds it (kotir.js and kotir.wasm): the object it takes its
// settings from and gives its runtime to, which it looks for as window.Module, the only name
// the page puts on window besides the tests' hooks; and the recording it writes.
import { url } from './site.js';

export const program = (window.Module = {});

// The recording of the game being played, as kotir --record writes it: the download is the
// file in the program's memory as it stands, so a game cut short still gives its keys.
export const kRecordingPath = '/kotir.rec';

export function recordingBytes() {
  try {
    return program.FS.readFile(kRecordingPath);
  } catch (err) {
    return null;
  }
}

// Once its settings are in place (kotir.js reads them as it starts).
export function loadProgram() {
  const script = document.createElement('script');
  script.src = url('kotir.js');
  script.async = true;
  document.body.appendChild(script);
}
