/**
 * The text of a failure as the user sees it: host commands reject with their own error text,
 * the store and the engine with errors whose message is the text.
 */
export function failureText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
