// The page's script: one module for each role, set up here in order and given what each needs of
// the others. A new part of the page is a module of its own, set up here; what the program's
// display asks of it goes through display.js.
import { readAddress } from './address.js';
import { makeDisplay } from './display.js';
import { setupControls } from './controls.js';
import { setupKeys } from './keys.js';
import { setupLayout } from './layout.js';
import { canRun, fail, packaged, showUnsupported, startProgram } from './loader.js';
import { setupLook } from './look.js';
import { setupPacks } from './packs.js';
import { setupRestart } from './run.js';
import { setupLinks } from './share.js';
import { setupStudy } from './study.js';

// The maker's panel is its module's, fetched on the first press of its button: a first visit
// needs none of it. A page saved as one file carries no maker's program.
function setupMakerOnDemand({ packs, layout }) {
  const toggle = document.getElementById('maker-toggle');
  if (packaged) {
    toggle.hidden = true;
    return;
  }
  const first = () => {
    toggle.removeEventListener('click', first);
    import('./maker.js').then(({ setupMaker }) => {
      setupMaker({ packs, layout });
      // Opened by its own handler, even where a failed load had shown the panel to say so.
      document.getElementById('maker').hidden = true;
      toggle.click();
    }).catch(() => {
      const status = document.getElementById('maker-status');
      status.textContent = 'The page could not load page/maker.js; press Make your own to try again.';
      document.getElementById('maker').hidden = false;
      toggle.addEventListener('click', first);
    });
  };
  toggle.addEventListener('click', first);
}

async function main() {
  if (!canRun) {
    showUnsupported();
    return;
  }
  const address = readAddress(location.search);
  const layout = setupLayout();
  const controls = setupControls({ layout, address });
  layout.leaveTapsTo(controls.ownsTap);
  const keys = setupKeys(address);
  setupRestart();
  const packs = setupPacks({ address, keys });
  setupLinks({ packs });
  const look = setupLook({ layout, address });
  const study = setupStudy({ layout, keys, address });
  setupMakerOnDemand({ packs, layout });
  const page = makeDisplay({ layout, keys, look, study, packs, controls });
  if (address.testHooks) {
    // Before the program starts, so that the hooks see its first refresh.
    let hooks;
    try {
      hooks = await import('./test_hooks.js');
    } catch (error) {
      console.error(error);
      fail('The page could not load page/test_hooks.js.');
      return;
    }
    hooks.installTestHooks({ address, layout, study });
  }
  startProgram({
    programArguments: address.programArguments,
    page,
    onReady: () => {
      packs.programStarted();
      layout.paint();
    },
  });
}

main();
