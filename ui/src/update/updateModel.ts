import { batch, signal, type ReadonlySignal } from '@preact/signals';
import { failureText } from '../frame/failureText';
import type { UpdateOperations, UpdateStatus } from './updateStatus';

/** The last update check's outcome and a running install, for the banner and the error panel. */
export interface UpdateModel {
  /**
   * The last check's outcome (or a failed install's); null until the first check ends, and
   * after a quiet failure is dismissed.
   */
  readonly status: ReadonlySignal<UpdateStatus | null>;
  /** The status came from a check nobody asked for (the start-up's): a failure is shown quietly. */
  readonly unasked: ReadonlySignal<boolean>;
  readonly installing: ReadonlySignal<boolean>;
  /** The running install's progress in whole percent; null when none runs. */
  readonly installPercent: ReadonlySignal<number | null>;
  /**
   * Checks for an update and keeps the outcome, which it also resolves with; never rejects.
   * `unasked`: the start-up's own check, whose failure the user did not ask to see.
   */
  check(unasked?: boolean): Promise<UpdateStatus>;
  /** Puts away a quiet failure's notice. */
  dismiss(): void;
  /**
   * Installs the offered update and restarts; a failure becomes the status's error. Resolves
   * when the install has ended without a restart.
   */
  install(): Promise<void>;
}

export function createUpdateModel(updater: UpdateOperations): UpdateModel {
  const status = signal<UpdateStatus | null>(null);
  const installing = signal(false);
  const installPercent = signal<number | null>(null);
  const unaskedCheck = signal(false);
  return {
    status,
    unasked: unaskedCheck,
    installing,
    installPercent,
    async check(unasked = false) {
      // The shown outcome stays until this one is in, so the banner does not blink.
      const outcome = await updater.checkForUpdate();
      batch(() => {
        status.value = outcome;
        unaskedCheck.value = unasked;
      });
      return outcome;
    },
    dismiss() {
      status.value = null;
    },
    async install() {
      batch(() => {
        installing.value = true;
        installPercent.value = 0;
      });
      try {
        await updater.downloadAndInstallUpdate((percent) => {
          installPercent.value = percent;
        });
      } catch (failure) {
        batch(() => {
          status.value = { available: false, error: failureText(failure) };
          unaskedCheck.value = false;
        });
      } finally {
        batch(() => {
          installing.value = false;
          installPercent.value = null;
        });
      }
    },
  };
}
