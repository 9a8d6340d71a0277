/** The trimmed, non-empty lines of a text, at most `max` of them; later lines are dropped. */
export function parseLines(text: string, max: number): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .slice(0, max);
}
