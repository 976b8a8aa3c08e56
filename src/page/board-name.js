// The name a game goes to a day's board under: what the board takes, checked before it is sent.

export const kMaxNameChars = 24;

// 1 to 24 characters (of any plane), none of them a control or format character, and not
// blanks alone.
export function goodName(name) {
  return typeof name === 'string' && name.trim() !== '' && [...name].length <= kMaxNameChars &&
      !/\p{C}/u.test(name);
}
