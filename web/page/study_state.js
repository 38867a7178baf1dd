// The program's study state (frame::StudyState in src/frame/study_probe.hpp), read in place:
// `at` is { heap, state }, the program's memory and the record's address in it.

// The refresh the state is of; 0 where there is none to read. Memory that has grown since is
// read through the newer view the next frame brings.
export function studyRefresh(at) {
  if (!at || at.heap.buffer.byteLength === 0) return 0;
  return new DataView(at.heap.buffer, at.state, 4).getUint32(0, true);
}

export function readStudyState(at) {
  if (studyRefresh(at) === 0) return null;
  const { heap, state } = at;
  const view = new DataView(heap.buffer, state, 888);
  const u8 = (offset) => view.getUint8(offset);
  const u16 = (offset) => view.getUint16(offset, true);
  const depths = [];
  for (let k = 0; k < 24; ++k) depths.push(u16(772 + 2 * k));
  let text = '';
  for (let i = 839; i < 887 && u8(i) !== 0; ++i) text += String.fromCharCode(u8(i));
  return {
    refresh: view.getUint32(0, true),
    palette: Array.from(new Uint8Array(heap.buffer, state + 4, 768)),
    depths, originX: view.getInt16(820, true), holdTimer: u16(822), startIndex: u16(824),
    speed: u8(826), leftCharacter: u8(827), detailLevel: u8(828), swingTowardsPlain: u8(829),
    swingTimer: u8(830), transitionCounter: u8(831), patternIndex: u8(832),
    patternSteps: u8(833), patternSwitch: u8(834), shownEntry: u8(835), nextEntry: u8(836),
    glyphWidth: u8(837), glyphHeight: u8(838), text,
  };
}
