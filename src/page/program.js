// The program as emscripten builds it (kotir.js and kotir.wasm): the object it takes its
// settings from and gives its runtime to, which it looks for as window.Module, the only name
// the page puts on window besides the tests' hooks; and the recording it writes.
import { url } from './site.js';

export const program = (window.Module = {});

// The recording of the game being played, as kotir --record writes it, in a file named by the
// game (the program's id of a recorded game takes in the file's name, so that two games of one
// market and the same keys are two): the download and the kept game are the file in the
// program's memory as it stands, so a game cut short still gives its keys.
let recordingPath = null;
// Its node in the memory file system, once there: its length is read at every picture shown.
let recordingNode = null;

export function recordingFile(id) {
  recordingPath = '/' + id + '.rec';
  recordingNode = null;
  return recordingPath;
}

export function recordingBytes() {
  if (recordingPath === null) return null;
  try {
    return program.FS.readFile(recordingPath);
  } catch (err) {
    return null;
  }
}

// The recording's length in bytes, -1 when there is none.
export function recordingSize() {
  if (recordingPath === null) return -1;
  try {
    recordingNode ??= program.FS.lookupPath(recordingPath).node;
    return recordingNode.usedBytes;
  } catch (err) {
    return -1;
  }
}

// Once its settings are in place (kotir.js reads them as it starts).
export function loadProgram() {
  const script = document.createElement('script');
  script.src = url('kotir.js');
  script.async = true;
  document.body.appendChild(script);
}
