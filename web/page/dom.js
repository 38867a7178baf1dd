// What the page's modules share of the document and the browser.

export const $ = (id) => document.getElementById(id);

// A button's handler; a button tapped or clicked keeps no focus afterwards, so the next Space or
// Enter is the intro's (event.detail is 0 for one worked from the keyboard).
export const thenBlur = (handler) => (event) => {
  handler(event);
  if (event.detail > 0) event.currentTarget.blur();
};

// The visitor's choices, kept where the browser lets the page keep them.
export function remembered(name) {
  try { return window.localStorage.getItem(name); } catch (error) { return null; }
}
export function remember(name, value) {
  try { window.localStorage.setItem(name, value); } catch (error) { /* no storage */ }
}

// Hands the visitor a file the page made.
export function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
