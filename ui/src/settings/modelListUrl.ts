import { devServerOption } from '../host';

// Set when the page is built, from CMake's TALLYWISE_MODELS_URL (ui/vite.config.ts).
declare const __TALLYWISE_MODELS_URL__: string;

/**
 * The maker's model-list address, fixed when the page was built; under tallywise-devserver
 * its --models-url takes the place of it.
 */
export function modelListUrl(): string {
  return devServerOption('models-url') ?? __TALLYWISE_MODELS_URL__;
}
