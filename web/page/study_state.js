// The program's study state (frame::StudyState in src/frame/study_probe.hpp), read in place:
// `at` is { heap, state }, the program's memory and the record's address in it. The record's
// fields and their places are the program's (intro_study_fields), not kept here.
import { program } from './loader.js';

// { size, fields: [{ name, offset, kind, count }] }, the same for the whole of the program's life.
let record = null;
function studyRecord() {
  if (!record) {
    const { size, fields } = JSON.parse(program.UTF8ToString(program._intro_study_fields()));
    record = { size, fields, byName: Object.fromEntries(fields.map((field) => [field.name, field])) };
  }
  return record;
}

const Values = {
  u8: { bytes: 1, read: (view, at) => view.getUint8(at) },
  u16: { bytes: 2, read: (view, at) => view.getUint16(at, true) },
  i16: { bytes: 2, read: (view, at) => view.getInt16(at, true) },
  u32: { bytes: 4, read: (view, at) => view.getUint32(at, true) },
};

// A field's value: a number, an array where it holds more than one, or a string for text,
// which ends at its first 0.
function readField(view, { name, offset, kind, count }) {
  if (kind === 'text') {
    let text = '';
    for (let i = offset; i < offset + count && view.getUint8(i) !== 0; ++i) text += String.fromCharCode(view.getUint8(i));
    return text;
  }
  const value = Values[kind];
  if (!value) throw new Error(`the study record's ${name} is of an unknown kind, ${kind}`);
  if (count === 1) return value.read(view, offset);
  return Array.from({ length: count }, (_, i) => value.read(view, offset + i * value.bytes));
}

// The refresh the state is of; 0 where there is none to read. Memory that has grown since is
// read through the newer view the next frame brings.
export function studyRefresh(at) {
  if (!at || at.heap.buffer.byteLength === 0) return 0;
  const { offset } = studyRecord().byName.refresh;
  return new DataView(at.heap.buffer, at.state + offset, 4).getUint32(0, true);
}

export function readStudyState(at) {
  if (studyRefresh(at) === 0) return null;
  const { size, fields } = studyRecord();
  const view = new DataView(at.heap.buffer, at.state, size);
  return Object.fromEntries(fields.map((field) => [field.name, readField(view, field)]));
}
